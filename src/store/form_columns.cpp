#include "store/form_columns.h"

namespace avans::store::schema {

const std::array<const char*, 4> kFormColumnAdditions = {
    // The default reaches the receipts stored before the column was there as well.
    "ALTER TABLE receipts ADD COLUMN document_kind TEXT DEFAULT 'Кассовый чек'",
    "ALTER TABLE company ADD COLUMN kpp TEXT",
    "ALTER TABLE company ADD COLUMN address TEXT",
    "ALTER TABLE company ADD COLUMN subdivision TEXT",
};

}  // namespace avans::store::schema
