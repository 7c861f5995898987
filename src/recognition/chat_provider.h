// What every model provider offers the chat client: one prompt, with or without one image, sent
// the provider's own way, and the reply text back as a chat result (recognition/chat_result.h).
// Each provider lives in its own file (openai_provider, llama_provider, gigachat_provider); the
// chat client picks one by the settings.
#pragma once

#include <string>

#include "common/json_text.h"
#include "recognition/chat_result.h"

namespace avans::recognition {

class ChatProvider {
 public:
  virtual ~ChatProvider() = default;

  // A chat result; never throws. The image takes part only when `image_b64` is non-empty text.
  virtual ChatResult chat(const std::string& prompt, const Json& image_b64,
                          const Json& mime_type) const = 0;
};

}  // namespace avans::recognition
