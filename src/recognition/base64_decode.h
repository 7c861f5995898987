// The lenient Base64 decoding of uploaded files, the rule of the classic binascii decoder:
// characters outside the standard alphabet (line breaks, spaces, stray punctuation) are
// skipped; a "=" after at least two characters of a group ends the data once the group is
// complete, and anything after it is ignored; data that stops inside a group is refused, and so
// is text with a character beyond ASCII.
//
// A hand-written twin of Python's binascii.a2b_base64 in its default, non-strict mode, with
// vector fast paths: its bytes and refusals must be that rule's. The fuzz target base64_fuzz
// holds the fast paths, whole and a piece at a time, to the rule written plainly a character
// at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace avans::recognition {

// Throws std::runtime_error with a message for the user when the text does not decode.
std::string base64_decode_lenient(std::string_view text);

// The same decoding a piece at a time, so that an upload of tens of megabytes can go to its file
// without being held whole in memory as well as its text. It also tells whether the text is
// exactly the standard encoding of its bytes (nothing skipped, padded, no stray bits), which
// then need not be encoded again to be sent.
class Base64Pieces {
 public:
  // The text must outlive the object.
  explicit Base64Pieces(std::string_view text);

  // Decodes the text's next bytes into `out`, at most `room` of them; returns how many. 0 once
  // the data is complete. Throws, as the whole decoding does, where the text goes beyond ASCII
  // (anywhere in it, after the padding too) and when the data stops inside a group; of the two
  // faults, a character beyond ASCII is the one told.
  std::size_t next(char* out, std::size_t room);

  // Once next() returned 0: whether base64_encode of the bytes is the text itself.
  bool canonical() const;

 private:
  void finish();

  std::string_view text_;
  std::size_t at_ = 0;
  int quad_pos_ = 0;  // characters of the current group seen so far
  int pads_ = 0;      // "=" seen since the last data character
  bool padded_ = false;
  bool done_ = false;
  std::uint32_t left_ = 0;     // the bits of the current group not yet written
  std::size_t irregular_ = 0;  // characters skipped, and every "="
};

}  // namespace avans::recognition
