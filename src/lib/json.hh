// Records keep their keys in the order their fields are declared, so every JSON value the page
// receives is an ordered_json.
#pragma once

#include <nlohmann/json.hpp>

namespace zelvora {
using Json = nlohmann::ordered_json;
}
