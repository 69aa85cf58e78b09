/*
 * Turns an empty picture lookup into an exception.
 */
#include "pictures.h"

#include "toolkit/exceptions.h"

std::string_view requireSkinPicture(const std::string &name)
{
    const std::string_view bytes = skinPicture(name);
    // A zero-length picture counts as missing too.
    if (bytes.empty())
        throw EInvalidGraphic("Зображення «" + name + "» відсутнє");
    return bytes;
}
