#include "shell/operations/settings_operations.h"

#include <exception>

#include "settings/settings.h"
#include "shell/operations/envelope.h"

namespace avans::shell {

Json py_get_settings() { return settings::load_settings(); }

Json py_save_settings(const Json& data) {
  try {
    settings::save_settings_to_file(data);
    return Json{{"success", true}};
  } catch (const std::exception& e) {
    return failure_envelope(e.what());
  } catch (...) {
    return failure_envelope("Не удалось сохранить настройки");
  }
}

}  // namespace avans::shell
