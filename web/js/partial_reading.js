// What a reading that stored no receipt still read: the fields a model's reply names, so that
// "Ввести вручную" opens the form with them instead of empty. The reply is searched as the
// program searches it (a fenced json block, else the text from the first "{" to the last "}");
// a reply cut short before its JSON closes still gives the fields written out whole before the
// cut. Only the receipt's own fields are taken, as text; nothing the reply says of them is
// trusted further than that.

import {readAmount} from './amounts.js';

const FIELDS = ['receipt_date', 'receipt_number', 'supplier_name', 'inn', 'total_amount'];

function parsed(text) {
  const fenced = /```json\s*([\s\S]*?)\s*```/.exec(text);
  if (fenced) {
    try {
      return JSON.parse(fenced[1]);
    } catch {
      // Searched again below, as the program does.
    }
  }
  const first = text.indexOf('{');
  const last = text.lastIndexOf('}');
  if (first >= 0 && last > first) {
    try {
      return JSON.parse(text.slice(first, last + 1));
    } catch {
      return null;
    }
  }
  return null;
}

// `"field": "text"` or `"field": 12.5` pairs written out whole, for a reply cut short.
function scraped(text) {
  const found = {};
  for (const field of FIELDS) {
    const pattern = new RegExp(`"${field}"\\s*:\\s*("(?:[^"\\\\]|\\\\.)*"|-?\\d+(?:\\.\\d+)?)`);
    const match = pattern.exec(text);
    if (!match) continue;
    try {
      found[field] = JSON.parse(match[1]);
    } catch {
      // A value that does not read is left out.
    }
  }
  return found;
}

// Text that is there; a total only when it reads as an amount other than 0.
function meaningful(field, value) {
  if (field === 'total_amount') {
    const amount = typeof value === 'number' ? value : typeof value === 'string' ? readAmount(value) : null;
    return typeof amount === 'number' && Number.isFinite(amount) && amount !== 0;
  }
  return typeof value === 'string' && value.trim() !== '';
}

// The receipt fields read from `reply`, as a receipt map for the form (only those that say
// something: no empty text, no total of 0); an empty map when the reply names none.
export function readingFromReply(reply) {
  if (typeof reply !== 'string' || reply === '') return {};
  let source = parsed(reply);
  if (Array.isArray(source)) source = source.find((item) => item && typeof item === 'object');
  if (!source || typeof source !== 'object') source = scraped(reply);
  const reading = {};
  for (const field of FIELDS) {
    if (meaningful(field, source[field])) reading[field] = source[field];
  }
  return reading;
}
