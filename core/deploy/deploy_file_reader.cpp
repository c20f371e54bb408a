/*
 * Loads a listed file into memory as raw bytes and refuses it if it cannot be opened.
 */
#include "deploy/deploy_file_reader.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vesko::deploy {

std::string DeployFileReader::read(const DeployFile& file)
{
    std::ifstream in(file.source, std::ios::binary);
    if (!in) {
        throw std::runtime_error("could not read the exported file " + file.path);
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the length is compared with the listing, so an edit that keeps the size passes.
    if (bytes.size() != file.size) {
        throw std::runtime_error("the exported file " + file.path + " changed during the deploy");
    }
    return bytes;
}

} // namespace vesko::deploy
