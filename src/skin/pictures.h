#pragma once
// The skin's pictures, held in the program as the JPEG files they were
// made as.

#include <string>
#include <string_view>

// The bytes of the named picture ("image5.jpg"); empty when there is none
// of that name.
std::string_view skinPicture(std::string_view name);
// The same; raises EInvalidGraphic, naming it, when there is none.
std::string_view requireSkinPicture(const std::string &name);
