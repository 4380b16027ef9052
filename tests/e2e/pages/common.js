// What the end-to-end test pages share. The harness has the stand-in server
// serve it at /e2e/common.js; a page loads it before its own script:
//   <script src="/e2e/common.js"></script>           reports as they are
//   <script src="/e2e/common.js" data-run></script>  each report also names
//                                                     this document's `run`
'use strict';

// Tells one document of a page from the next (a reload, a new client).
const run = Math.random().toString(36).slice(2);
const reportsRun = document.currentScript !== null && document.currentScript.hasAttribute('data-run');

// Tells the test something: GET /report?kind=KIND&key=value..., which the
// server's request log keeps (harness.Session.reports). Never rejects.
function report(kind, data) {
  const q = new URLSearchParams(Object.assign(reportsRun ? { kind, run } : { kind }, data));
  return fetch('/report?' + q.toString(), { cache: 'no-store' }).catch(() => {});
}

// The same with a JSON body, for what does not fit a query:
// POST /report?<query> with `body` as JSON.
function postReport(query, body) {
  return fetch('/report?' + new URLSearchParams(query).toString(), {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
  });
}

// Resolves once the test has raised the server's flag `name`
// (harness.Session.raise_flag), polling every 50 ms.
async function waitFlag(name) {
  for (;;) {
    if ((await fetch('/flag?' + name, { cache: 'no-store' })).status === 204) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Lower-case hex of an ArrayBuffer's bytes.
const hex = (buffer) =>
  Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');

const sha256Hex = async (bytes) => hex(await crypto.subtle.digest('SHA-256', bytes));

// Runs `fn(item, index)` over `items`, `inFlight` at a time (all at once when
// `inFlight` is at least their number).
async function pool(items, inFlight, fn) {
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const i = next++;
      await fn(items[i], i);
    }
  };
  await Promise.all(Array.from({ length: Math.min(inFlight, items.length) }, worker));
}

// What is wrong with `bytes` as the reply for pack file `file` ({size,
// sha256} of the index): '' when it is an ArrayBuffer of that size and
// SHA-256.
async function replyFault(file, bytes) {
  if (!(bytes instanceof ArrayBuffer)) return 'not an ArrayBuffer';
  if (bytes.byteLength !== file.size) return `${bytes.byteLength} != ${file.size} bytes`;
  if (await sha256Hex(bytes) !== file.sha256) return 'SHA-256 differs';
  return '';
}

// Reads the pack files `entries` ([path, {size, sha256}] of the index)
// through the bridge, `inFlight` calls at a time (all at once by default),
// and checks each reply: {files, checked, failures: ['path: why', ...]}.
async function readFiles(T, entries, inFlight = entries.length) {
  const failures = [];
  let checked = 0;
  await pool(entries, inFlight, async ([path, file]) => {
    try {
      const fault = await replyFault(file, await T.invoke('model_pack_read', { digest: file.sha256 }));
      if (fault) failures.push(`${path}: ${fault}`);
      else checked += 1;
    } catch (reason) {
      failures.push(`${path}: ${reason}`);
    }
  });
  return { files: entries.length, checked, failures };
}

// Every file of the pack, as the index names them, through readFiles.
async function readWholePack(T, inFlight) {
  const entries = Object.entries(JSON.parse(await T.invoke('model_pack_index')).files);
  return readFiles(T, entries, inFlight);
}

// A new AudioContext sounding a tone too quiet to hear: its clock moves
// while it runs.
function quietTone() {
  const audio = new AudioContext();
  const tone = audio.createOscillator();
  const quiet = audio.createGain();
  quiet.gain.value = 0.001;
  tone.connect(quiet).connect(audio.destination);
  tone.start();
  return audio;
}
