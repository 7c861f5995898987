// The employee picker of the report forms: the active employees of the directory, plus the
// report's own employee when that one has since been removed from the directory, so that
// opening and saving a report never loses its employee.

import {el, clear} from './dom.js';

export function employeeLabel(employee) {
  const name = employee.full_name ? String(employee.full_name) : '(без имени)';
  return employee.position ? `${name}, ${employee.position}` : name;
}

export function fillEmployeeSelect(select, employees, selectedId = null) {
  clear(select);
  select.append(el('option', {value: ''}, '— не выбрано —'));
  for (const employee of employees) {
    select.append(el('option', {value: employee.id}, employeeLabel(employee)));
  }
  const known = employees.some((employee) => employee.id === selectedId);
  if (selectedId && !known) {
    select.append(el('option', {value: selectedId}, 'Сотрудник удалён из справочника'));
  }
  select.value = selectedId || '';
}
