// The statements that read reports and receipts in their list orders, shared with the tests
// that check the engine answers them from the indexes rather than by scanning.
#pragma once

namespace avans::store::reports_sql {

inline constexpr const char* kSelectAllReports = "SELECT * FROM reports ORDER BY created_at DESC";

inline constexpr const char* kSelectReceiptsOfReport =
    "SELECT * FROM receipts WHERE report_id = ? ORDER BY created_at ASC";

}  // namespace avans::store::reports_sql
