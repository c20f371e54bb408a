#pragma once

class E2eDriver;

// Steps of the real program that several scenarios take the same way.

// Opens the properties: beside the editor by their chord, on a narrow note page by its (i)
// button.
void openProperties(E2eDriver& driver);

// Whether the sidebar is out of sight: in a narrow window until its drawer is fully open.
bool navigationHidden(E2eDriver& driver);
