// Test support: an HttpClient that sends nothing; it keeps each request (with a copy of its
// body) and hands back the answers a test queued, for tests about what is done with a reply.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "recognition/http_client.h"

namespace avans::recognition {

class RecordingHttpClient final : public HttpClient {
 public:
  struct Sent {
    HttpRequest request;
    std::string body;
  };

  void queue(long status, std::string body) { answers_.push_back({status, std::move(body)}); }

  HttpResponse post(const HttpRequest& request) override {
    sent.push_back({request, joined_body(request)});
    if (answers_.empty()) throw std::runtime_error("no answer queued");
    HttpResponse answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
  }

  std::vector<Sent> sent;

 private:
  std::deque<HttpResponse> answers_;
};

}  // namespace avans::recognition
