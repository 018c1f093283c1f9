/*
 * Wraps the Brotli library in two calls on whole buffers. Compression is done in one step into a
 * buffer of the largest possible size, while decompression goes through a fixed buffer piece by
 * piece, so a wrong size hint cannot spoil the result.
 */
#include "shell/brotli_codec.hh"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <memory>
#include <stdexcept>

namespace zelvora::shell {

namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::string brotli_compress(std::span<const std::uint8_t> plain, int quality) {
  std::size_t out_size = BrotliEncoderMaxCompressedSize(plain.size());
  if (out_size == 0) out_size = plain.size() + 1024;  // the bound overflows only for huge inputs
  std::string out(out_size, '\0');
  // out_size goes in as the room available and comes back as the bytes written, to which the
  // string is then cut.
  if (!BrotliEncoderCompress(quality, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, plain.size(),
                             plain.data(), &out_size, reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli: compression failed");
  }
  out.resize(out_size);
  return out;
}

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> stream,
                                             std::size_t size_hint) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return std::nullopt;
  std::string out;
  out.reserve(size_hint);
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::uint8_t buffer[64 * 1024];
  BrotliDecoderResult result;
  // The decoder moves next_in and available_in forward itself, so they live outside the loop,
  // while the output buffer starts empty in each round. A round yields at most 65536 bytes, so
  // 150000 bytes need at least three.
  do {
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  // A stream that ends too early stops the loop asking for more input, and bytes left after the
  // end of the stream are refused as well.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  return out;
}

}  // namespace zelvora::shell
