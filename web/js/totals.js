// The report's running totals, as the program keeps them, set against what its receipts add
// up to. They drift apart when a total is edited by hand or a receipt's total is not a
// number; the page then shows a warning.

import {amountOf} from './format.js';

// Half a kopeck: the running total is summed one receipt at a time in floating point.
const TOLERANCE = 0.005;

export function compareTotals(report, receipts = []) {
  let receiptsAmount = 0;
  let unreadable = 0;
  for (const receipt of receipts) {
    const amount = amountOf(receipt.total_amount);
    if (amount === null) unreadable += 1;
    else receiptsAmount += amount;
  }
  const storedAmount = amountOf(report.total_amount);
  const storedCount = amountOf(report.total_count);
  const agree = unreadable === 0 && storedAmount !== null &&
    Math.abs(storedAmount - receiptsAmount) < TOLERANCE && storedCount === receipts.length;
  return {
    receiptsAmount,
    roundedAmount: Math.round(receiptsAmount * 100) / 100,
    receiptsCount: receipts.length,
    unreadable,
    agree,
  };
}
