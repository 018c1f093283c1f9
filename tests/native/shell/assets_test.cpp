/*
 * Checks which entry of an asset table serve_asset picks for a request, what bytes and content
 * type it gives back, and when it gives nothing. The rules are first tried on small tables that
 * OwnTable compresses on the spot, so the expected bytes are known in the test. The same function
 * then runs on embedded_assets(), whose answers are compared with the files under ZELVORA_UI_DIST
 * read straight from disk. That second half therefore needs the directory to hold the same build
 * the table was made from.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "shell/assets.hh"
#include "shell/brotli_codec.hh"

namespace zelvora::shell {
namespace {

// A path that can't be opened gives an empty string instead of an error, so it shows up as a
// mismatch in the comparison that uses it.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Only a view: the string must outlive the span.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A table made here, so every rule is seen with known contents.
struct OwnTable {
  // Three columns matched by index: entry i has its path, its plain text and its compressed stream
  // at position i.
  std::vector<std::string> paths, plains, streams;
  std::vector<EmbeddedAsset> rows;

  void add(std::string path, std::string plain) {
    paths.push_back(std::move(path));
    streams.push_back(brotli_compress(bytes_of(plain), 11));
    plains.push_back(std::move(plain));
  }
  // The rows point into the stored strings, so they are rebuilt on each call. An add() after
  // table() may move those strings, and a second table() refills the same vector; use the span
  // before either happens.
  std::span<const EmbeddedAsset> table() {
    rows.clear();
    for (std::size_t i = 0; i < paths.size(); ++i) {
      rows.push_back({paths[i], reinterpret_cast<const std::uint8_t*>(streams[i].data()),
                      streams[i].size(), plains[i].size()});
    }
    return rows;
  }
};

std::string random_bytes(std::size_t n) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 gen(7);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xff);
  return out;
}

TEST(ServingRules, FallbacksInOrder) {
  OwnTable own;
  own.add("/index.html", "<html>page</html>");
  own.add("/about.html", "about");
  own.add("/docs/index.html", "docs");
  own.add("/app.js", "js");
  auto table = own.table();
  struct Case {
    const char* request;
    const char* served_path;
  } cases[] = {
      {"/app.js", "/app.js"},
      {"/app.js?v=1#x", "/app.js"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/sales", "/index.html"},
      {"/", "/index.html"},
      {"/%61pp.js", "/app.js"},
      {"/fonts/missing.ttf", "/index.html"},
  };
  // A query and a fragment don't take part in the match, and percent escapes are decoded first:
  // "/%61pp.js" becomes "/app.js". A name without a file of its own tries ".html", then
  // "/index.html" below it, and ends at the root index, even for a missing font.
  for (const auto& c : cases) {
    auto file = serve_asset(table, c.request);
    ASSERT_TRUE(file) << c.request;
    EXPECT_EQ(file->path, c.served_path) << c.request;
  }
}

TEST(ServingRules, WithoutIndexNothingIsServed) {
  OwnTable own;
  own.add("/app.js", "js");
  EXPECT_FALSE(serve_asset(own.table(), "/sales"));
  EXPECT_TRUE(serve_asset(own.table(), "/app.js"));
}

TEST(ServingRules, StreamLargerThanTheFileIsServedAllTheSame) {
  OwnTable own;
  own.add("/index.html", "x");
  std::string noise = random_bytes(4096);
  own.add("/logo.png", noise);
  auto table = own.table();
  // Random bytes don't shrink, so the stream holds all 4096 of them plus its own framing. The
  // assertion keeps the test from passing on a stream that turned out smaller.
  ASSERT_GT(table[1].stream_size, table[1].plain_size);
  auto file = serve_asset(table, "/logo.png");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->bytes, noise);
  EXPECT_EQ(file->content_type, "image/png");
}

TEST(ServingRules, CorruptStreamIsNotServed) {
  std::string junk = "not brotli at all";
  // The row promises 3 plain bytes, but its stream can't be decoded, so the lookup succeeds and
  // the decompression fails.
  EmbeddedAsset row{"/index.html", reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size(), 3};
  EXPECT_FALSE(serve_asset(std::span(&row, 1), "/"));
}

TEST(ServingRules, ContentTypeFromTheExtension) {
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html"},    {"/assets/index-1a2b.js", "text/javascript"},
      {"/assets/index-1a2b.css", "text/css"}, {"/fonts/Tajawal-Bold.ttf", "font/ttf"},
      {"/logo.png", "image/png"},      {"/favicon.svg", "image/svg+xml"},
      {"/LOGO.PNG", "image/png"},      {"/data.bin", "application/octet-stream"},
      {"/README", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

// The table the executable carries, built from the page's build output.
TEST(EmbeddedTable, RouteAnswersTheBytesOfIndexHtml) {
  auto table = embedded_assets();
  auto page = serve_asset(table, "/sales");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->path, "/index.html");
  EXPECT_EQ(page->bytes, file_bytes(std::filesystem::path(ZELVORA_UI_DIST) / "index.html"));
  EXPECT_NE(page->bytes.find("<title>zelvora-pos</title>"), std::string::npos);
  EXPECT_NE(page->bytes.find("<div id=\"app\"></div>"), std::string::npos);
}

TEST(EmbeddedTable, EveryFileOfTheBuildIsThereUncompressed) {
  auto table = embedded_assets();
  std::size_t files = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(ZELVORA_UI_DIST)) {
    if (!item.is_regular_file()) continue;
    ++files;
    std::string path = "/" + std::filesystem::relative(item.path(), ZELVORA_UI_DIST).generic_string();
    auto file = serve_asset(table, path);
    ASSERT_TRUE(file) << path;
    EXPECT_EQ(file->path, path);
    EXPECT_EQ(file->bytes, file_bytes(item.path())) << path;
  }
  // The loop finds build files the table lacks; equal counts also rule out table entries with no
  // file behind them.
  EXPECT_EQ(files, table.size());
}

TEST(EmbeddedTable, ShipsTheFiveTajawalWeightsAndTheImages) {
  auto table = embedded_assets();
  // The placeholder directory has no fonts or images to look for, so the test is skipped there.
  if (std::string(ZELVORA_UI_DIST).ends_with("ui-placeholder")) GTEST_SKIP() << "page not built";
  for (const char* weight : {"Light", "Regular", "Medium", "Bold", "ExtraBold"}) {
    std::string path = std::string("/fonts/Tajawal-") + weight + ".ttf";
    auto font = serve_asset(table, path);
    ASSERT_TRUE(font) << path;
    EXPECT_EQ(font->path, path);
    // The length is given because the literal starts with a NUL, which would otherwise end the
    // string at once.
    EXPECT_EQ(font->bytes.substr(0, 4), std::string("\0\1\0\0", 4)) << path;  // TrueType
  }
  EXPECT_EQ(serve_asset(table, "/fonts/Tajawal-Bold.ttf")->bytes.size(), 56568u);
  // The PNG signature has one non-text byte before these three letters.
  EXPECT_EQ(serve_asset(table, "/logo.png")->bytes.substr(1, 3), "PNG");
  EXPECT_EQ(serve_asset(table, "/favicon.svg")->content_type, "image/svg+xml");
}

}  // namespace
}  // namespace zelvora::shell
