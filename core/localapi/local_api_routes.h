#pragma once

#include "localapi/http_request.h"

#include <string>

namespace vesko::store {
class NotesStore;
}

namespace vesko::localapi {

struct HttpResponse {
    int status = 200;
    std::string body; // JSON
};

// The JSON routes of the local API over the notes store (the caller has already checked the
// token):
//   GET  /notes?filter=&tag=&cursor=         one page of the note list
//   GET  /notes/search?q=&filter=&tag=&cursor= one page of matches
//   GET  /notes/{id}                          one note with its text
//   POST /notes                               {content, title?, spaceId?, tags?, meta?,
//   deviceName?} PUT  /notes/{id}                          {content?, spaceId?, tags?, meta?,
//   parentHistoryId?, deviceName?}
// An update keeps every field it does not name and builds on the current version unless it
// names another; naming an older version keeps both texts, as the editor's saves do.
class LocalApiRoutes final {
public:
    [[nodiscard]] static HttpResponse handle(const HttpRequest& request, store::NotesStore& store);
};

} // namespace vesko::localapi
