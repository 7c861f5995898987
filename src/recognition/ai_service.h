// The model chat client: one prompt, with or without one image, to the provider the settings
// name ("gigachat", "llama", "lmstudio", "offline", anything else the OpenAI Chat Completions
// API), the reply text back as a chat result (recognition/chat_result.h).
// The same class reads receipt images and turns the model's reply into a recognised receipt.
// "offline" is no model: the receipt is read on this machine by OCR, and its reading comes back
// in the form of a model's reply.
//
// This class only reads the settings and hands each call on: every provider is a ChatProvider
// in its own file (openai_provider, llama_provider, gigachat_provider, offline_provider), the
// receipt reading is in receipt_reading and the search for JSON in a reply in reply_json.
//
// Built from a settings map once per receipt and never changed; every call opens its own
// request and keeps nothing, so instances are independent and may be used from any thread.
// The key travels only in request headers and is never written to the console.
#pragma once

#include <string>

#include "common/json_text.h"
#include "offline/fiscal_hint.h"
#include "recognition/chat_result.h"
#include "recognition/http_client.h"
#include "recognition/receipt_reading.h"

namespace avans::recognition {

class AIService {
 public:
  // Never fails. `http` is the way out to the providers; tests hand in their own.
  explicit AIService(Json settings, HttpClient& http = curl_http_client());

  // The first JSON value in a model's reply (a ```json fenced block first, then the widest
  // {...} stretch), or null. Throws when `text` is a non-empty value other than text.
  static Json _extract_json(const Json& text);

  // {type: "image", data: Base64, mime_type, file_name}; throws when the file cannot be read.
  static Json process_image(const std::string& file_path);

  // Chat results; these never throw. The image takes part only when `image_b64` is non-empty
  // text.
  ChatResult chat(const std::string& prompt, const Json& image_b64 = nullptr,
                  const Json& mime_type = nullptr) const;
  ChatResult _chat_openai(const std::string& prompt, const Json& image_b64 = nullptr,
                          const Json& mime_type = nullptr) const;
  ChatResult _chat_lmstudio(const std::string& prompt, const Json& image_b64 = nullptr,
                            const Json& mime_type = nullptr) const;
  ChatResult _chat_llama(const std::string& prompt, const Json& image_b64 = nullptr,
                         const Json& mime_type = nullptr) const;
  ChatResult _chat_gigachat(const std::string& prompt, const Json& image_b64 = nullptr,
                            const Json& mime_type = nullptr) const;

  // Reads the image and asks the model with the receipt prompt: the receipt, or the chat that
  // held none. Throws when the file cannot be read, when the reply is not text, or when its JSON
  // is a non-empty value other than an object.
  ReceiptReading extract_receipt(const std::string& file_path) const;
  // The same with what the receipt's fiscal QR code gave, which the offline reading takes over
  // its own reading of the printed text; the models are not told.
  ReceiptReading extract_receipt(const std::string& file_path,
                                 const offline::OfflineFiscalHint& fiscal) const;
  // The same with the file's Base64 given, base64_encode of its bytes exactly, so that the
  // file is not read and encoded again; the text is let go once the model has been asked.
  ReceiptReading extract_receipt(const std::string& file_path,
                                 const offline::OfflineFiscalHint& fiscal,
                                 std::string file_base64) const;

  const Json settings;
  const Json provider;
  const Json api_key;
  const Json model;
  const Json endpoint;

 private:
  HttpClient* http_;
};

}  // namespace avans::recognition
