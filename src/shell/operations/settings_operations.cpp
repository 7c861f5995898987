#include "shell/operations/settings_operations.h"

#include <exception>

#include "settings/fiscal_check_settings.h"
#include "settings/settings.h"
#include "shell/operations/envelope.h"

namespace avans::shell {

// The check in the tax service keeps its two settings out of this map: its token never goes back
// to the page, and the page's form never writes them (settings/fiscal_check_settings.h).
Json py_get_settings() { return settings::without_fiscal_check(settings::load_settings()); }

Json py_save_settings(const Json& data) {
  try {
    settings::save_settings_to_file(settings::with_saved_fiscal_check(data));
    return Json{{"success", true}};
  } catch (const std::exception& e) {
    return failure_envelope(e.what());
  } catch (...) {
    return failure_envelope("Не удалось сохранить настройки");
  }
}

}  // namespace avans::shell
