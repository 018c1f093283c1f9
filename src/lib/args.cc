#include "lib/args.hh"

// Placeholder until the dispatcher lands.
namespace zelvora {
ArgReader::ArgReader(const Json& args, std::string_view command) : args_(args), command_(command) {}
}  // namespace zelvora
