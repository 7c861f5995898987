// The only module that speaks to the program. Every operation is a POST to /api/<name> with
// the arguments as a JSON array and the launch token in the X-App-Token header; the answer
// is the operation's JSON result. The token arrives once in the address's fragment
// ("#token=<hex>"): it is moved into sessionStorage and taken out of the address bar, so it
// is neither bookmarked nor shown, and it survives moves between the program's pages.

const TOKEN_KEY = 'avans.token';

function takeTokenFromAddress() {
  const match = /(?:^#|&)token=([0-9a-fA-F]+)/.exec(location.hash);
  if (!match) return;
  sessionStorage.setItem(TOKEN_KEY, match[1]);
  history.replaceState(null, '', location.pathname + location.search);
}

takeTokenFromAddress();

export function hasToken() {
  return Boolean(sessionStorage.getItem(TOKEN_KEY));
}

async function errorMessage(response) {
  const text = await response.text();
  try {
    const body = JSON.parse(text);
    if (body && typeof body.error === 'string' && body.error) return body.error;
  } catch {
    // Not JSON: fall through to the status line below.
  }
  if (response.status === 403) return 'Нет доступа к программе: закройте окно и запустите её снова';
  return `Ошибка программы (HTTP ${response.status})${text ? ': ' + text : ''}`;
}

// Calls one operation and returns its result. A failed HTTP exchange (no program, refused
// token, an operation that failed in the program) throws an Error with a readable message.
export async function call(name, ...args) {
  let response;
  try {
    response = await fetch(`/api/${encodeURIComponent(name)}`, {
      method: 'POST',
      headers: {
        'Content-Type': 'application/json',
        'X-App-Token': sessionStorage.getItem(TOKEN_KEY) || '',
      },
      body: JSON.stringify(args),
      cache: 'no-store',
    });
  } catch {
    throw new Error('Программа не отвечает: проверьте, что она запущена');
  }
  if (!response.ok) throw new Error(await errorMessage(response));
  return response.json();
}

// Most operations answer with an envelope {success, error?, ...}; this turns a failed one into
// a thrown Error so that callers handle every failure in one place.
export function ensureSuccess(result) {
  if (!result || result.success !== true) {
    const message = result && typeof result.error === 'string' ? result.error : '';
    throw new Error(message || 'Операция не выполнена');
  }
  return result;
}

// The program's operations, by the names it registers.
export const api = {
  getSettings: () => call('py_get_settings'),
  saveSettings: (data) => call('py_save_settings', data).then(ensureSuccess),

  getReports: () => call('py_get_reports'),
  createReport: (number, date, employeeId, purpose, advance) =>
    call('py_create_report', number, date, employeeId, purpose, advance).then(ensureSuccess),
  getReport: (id) => call('py_get_report', id).then(ensureSuccess),
  updateReport: (id, data) => call('py_update_report', id, data).then(ensureSuccess),
  deleteReport: (id) => call('py_delete_report', id).then(ensureSuccess),
  deleteReceipt: (id) => call('py_delete_receipt', id).then(ensureSuccess),

  // Returns the intake's answer as it is: a stored receipt, a reply without a receipt, or a
  // failure are all told apart by the caller.
  addReceipt: (reportId, base64, fileName) =>
    call('py_add_receipt_to_report', reportId, base64, fileName),

  getCompany: () => call('py_get_company'),
  saveCompany: (data) => call('py_save_company', data).then(ensureSuccess),

  getEmployees: () => call('py_get_employees'),
  addEmployee: (data) => call('py_add_employee', data).then(ensureSuccess),
  updateEmployee: (id, data) => call('py_update_employee', id, data).then(ensureSuccess),
  deleteEmployee: (id) => call('py_delete_employee', id).then(ensureSuccess),

  exportTemplate: (reportId) => call('py_export_template', reportId).then(ensureSuccess),
  // The reverse sheet of the form (the list of expenses); the operation keeps its first name.
  exportReverseSheet: (reportId) => call('py_export_excel', reportId).then(ensureSuccess),
  // The register of the report's documents for the accounting program.
  exportRegister: (reportId) => call('py_export_register', reportId).then(ensureSuccess),
  // The bookkeeping entry the form prints and the sums accepted for the books.
  getReportEntry: (reportId) => call('py_get_report_entry', reportId).then(ensureSuccess),
  // Opens a file an export saved, or its folder ('file' or 'folder'), on the desktop.
  openExport: (path, what) => call('py_open_export', path, what).then(ensureSuccess),

  // The review of a report's receipts. The photo's envelope comes back as it is: a receipt
  // without a kept photo is no failure for the page.
  getReceiptImage: (receiptId) => call('py_get_receipt_image', receiptId),
  updateReceipt: (receiptId, data) => call('py_update_receipt', receiptId, data).then(ensureSuccess),
  addManualReceipt: (reportId, data) => call('py_add_manual_receipt', reportId, data).then(ensureSuccess),
  checkReport: (reportId) => call('py_check_report', reportId).then(ensureSuccess),
  // The receipt's first reading and every change since, oldest first.
  getReceiptHistory: (receiptId) => call('py_get_receipt_history', receiptId).then(ensureSuccess),
  // The number a new report of that date is proposed.
  proposeReportNumber: (reportDate) =>
    call('py_propose_report_number', reportDate).then(ensureSuccess).then((r) => String(r.report_number)),

  // The search across every report's receipts: {receipts, truncated}.
  searchReceipts: (query) => call('py_search_receipts', query).then(ensureSuccess),
  // Backups of the whole data in the export folder, and the restore from one.
  backup: () => call('py_backup').then(ensureSuccess),
  listBackups: () => call('py_list_backups').then(ensureSuccess),
  restore: (path) => call('py_restore', path).then(ensureSuccess),
  // A photo for a stored receipt that has none.
  attachReceiptPhoto: (receiptId, base64, fileName) =>
    call('py_attach_receipt_photo', receiptId, base64, fileName).then(ensureSuccess),
};
