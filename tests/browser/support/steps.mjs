// A flow is a chain of steps that build on each other: once one fails, the later ones are
// skipped instead of each waiting out its own time-out, and the program's console output is
// printed to help find the cause.

export function steps(t, program) {
  let failed = false;
  t.after(() => {
    if (!failed) return;
    console.log(`--- the program's folder: ${program.programDir} ---`);
    console.log(`--- the program's console ---\n${program.output()}`);
  });
  return (name, body) => t.test(name, async (st) => {
    if (failed) {
      st.skip('an earlier step failed');
      return;
    }
    try {
      await body(st);
    } catch (error) {
      failed = true;
      program.failed = true;
      throw error;
    }
  });
}
