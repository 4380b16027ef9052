// What the bench page and its peer share; the runner serves it at
// /play/__common.js, before each page's own script and after the end-to-end
// tests' page script (/e2e/common.js: pool(), hex()).
'use strict';
const log = (s) => { document.getElementById('log').textContent += '\n' + s; };

const post = (path, body) =>
  fetch(path, { method: 'POST', body: JSON.stringify(body), headers: { 'content-type': 'application/json' } });
// Holds until the runner has taken its sample for `step`; the runner notes
// the time of arrival and of release, which bound the reads between.
const sync = (step) => fetch('/play/__sync?step=' + encodeURIComponent(step)).then((r) => r.text());
