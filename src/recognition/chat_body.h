// The request body of a chat completion with its one user message. With an image the message's
// content is a text part and an image part whose data address "data:<mime>;base64,<data>" is
// written straight into the finished body text: the Base64 image, the largest thing the program
// sends, is copied once, into the body, and never through an intermediate JSON value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json_text.h"

namespace avans::recognition {

// Whether a chat call carries an image: only non-empty text does.
bool carries_image(const Json& image_b64);

class ChatBody {
 public:
  // `image_b64` takes part only when it is non-empty text; it must outlive the ChatBody.
  ChatBody(const std::string& prompt, const Json& image_b64, const Json& mime_type);

  bool has_image() const { return has_image_; }

  // {"role": "user", "content": ...}, the image part holding a placeholder address.
  Json user_message() const;

  // `body` (built around user_message()) as one-line JSON with the image address filled in.
  std::string render(const Json& body) const;

  // The same text in pieces to be sent one after another, the image's Base64 among them as
  // the caller's own text (copied only when it needs escaping), so the request is never held
  // whole beside the image.
  struct Pieces {
    std::string before;         // up to the image data
    std::string escaped_image;  // only when the image text needed escaping
    std::string_view image;
    bool escaped = false;
    std::string after;
    std::vector<std::string_view> parts() const;
  };
  Pieces render_pieces(const Json& body) const;

 private:
  std::string prompt_;
  bool has_image_;
  std::string_view image_b64_;
  std::string mime_type_;
  std::string placeholder_;
};

// "Name: value", refused when the value would break out of its header line.
std::string header_line(std::string_view name, std::string_view value);

}  // namespace avans::recognition
