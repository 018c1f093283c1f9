/*
 * Turns a requested path into one of the embedded files, unpacked and typed. The path is first cut
 * and decoded, then tried against the table in a fixed series of spellings, and the entry found is
 * decompressed afresh for the answer. The table is only read, so nothing is kept between two
 * requests.
 */
#include "shell/assets.hh"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "shell/brotli_codec.hh"
#include "shell/percent_escapes.hh"

namespace zelvora::shell {

namespace {

// The dot is looked for after the last slash only, so "/v1.2/readme" has no extension and
// "/app.min.js" has "js".
std::string_view extension_of(std::string_view path) {
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

std::string decoded_path(std::string_view request_path) {
  // The cut comes before the decoding, so an escaped question mark stays part of the path:
  // "/a%3Fb?x=1" becomes "/a?b".
  auto end = request_path.find_first_of("?#");
  if (end != std::string_view::npos) request_path = request_path.substr(0, end);
  std::string out = percent_decoded(request_path, false);
  if (out.empty() || out.front() != '/') out.insert(out.begin(), '/');
  return out;
}

// The pointer leads into the table itself and is good as long as the table is.
const EmbeddedAsset* find_exact(std::span<const EmbeddedAsset> table, std::string_view path) {
  auto it = std::find_if(table.begin(), table.end(),
                         [&](const EmbeddedAsset& a) { return a.path == path; });
  return it == table.end() ? nullptr : &*it;
}

const EmbeddedAsset* find_with_fallbacks(std::span<const EmbeddedAsset> table,
                                         const std::string& path) {
  // "/orders" is tried as "/orders", "/orders.html", "/orders/index.html" and "/index.html", and
  // the first hit wins. The last candidate means that an unknown path gets the start page, not a
  // miss.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html",
                                       std::string("/index.html")}) {
    if (const EmbeddedAsset* asset = find_exact(table, candidate)) return asset;
  }
  return nullptr;
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
  // The size must match the rows: a row removed without lowering it leaves an empty pair, which
  // would match a path without an extension and give it an empty type.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"ttf", "font/ttf"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"txt", "text/plain"},
  }};
  std::string ext(extension_of(path));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [known, type] : kTypes) {
    if (ext == known) return type;
  }
  return "application/octet-stream";
}

std::optional<ServedFile> serve_asset(std::span<const EmbeddedAsset> table,
                                      std::string_view request_path) {
  const EmbeddedAsset* asset = find_with_fallbacks(table, decoded_path(request_path));
  if (!asset) return std::nullopt;
  auto bytes = brotli_decompress({asset->stream, asset->stream_size}, asset->plain_size);
  if (!bytes) return std::nullopt;
  // The type follows the entry that answered, not the request: "/orders" has no extension, but
  // served from "/orders.html" it is text/html.
  return ServedFile{std::string(asset->path), std::string(content_type_for(asset->path)),
                    std::move(*bytes)};
}

}  // namespace zelvora::shell
