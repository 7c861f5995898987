/*
 * Makes one real request through ask_service and turns the reply into a yes or no with a message.
 * The early returns leave `works` false, so only an answer with a code other than 5 gets as far as
 * setting it.
 */
#include "fiscal/connection_check.h"

namespace avans::fiscal {

ServiceConnectionCheck check_service_connection(const ServiceAccess& access,
                                                recognition::HttpClient& http,
                                                const ServiceLimits& limits) {
  ServiceConnectionCheck check;
  if (access.url.empty() || access.token.empty()) {
    check.message = "Укажите адрес сервиса проверки чеков и токен";
    return check;
  }
  const ServiceReply reply = ask_service(access, kConnectionCheckQr, http, limits);
  if (!reply.answer) {
    check.message = reply.error;
    return check;
  }
  const CheckAnswer& answer = *reply.answer;
  if (answer.code == 5) {
    check.message = answer.message.empty() ? "Сервис проверки чеков отказал в запросе"
                                           : "Сервис проверки чеков отказал: " + answer.message;
    return check;
  }
  // Code 0 counts too: not knowing the made-up receipt still shows that the request was
  // understood.
  check.works = true;
  check.message = "Сервис проверки чеков отвечает";
  if ((answer.code == 3 || answer.code == 4) && !answer.message.empty()) {
    check.message += " (просит подождать: " + answer.message + ")";
  }
  return check;
}

}  // namespace avans::fiscal
