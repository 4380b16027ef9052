// The stand-in play page: reads the model pack through the desktop bridge,
// checks every file against the manifest and shows what it got.
//
// The summary goes into the element #summary (as JSON) and is POSTed as
// JSON to /report?kind=summary, so that a run without a display can print it.
(() => {
  'use strict';

  const IN_FLIGHT = 8;
  const REPORT_URL = '/report?kind=summary';

  const el = (tag, props = {}, ...children) => {
    const node = document.createElement(tag);
    Object.assign(node, props);
    for (const child of children) node.append(child);
    return node;
  };

  const ui = {};
  function buildPage() {
    document.head.append(el('link', { rel: 'stylesheet', href: './app.css' }));
    // The page's own frame (heading, #status) stays; the demo goes below it.
    const main = document.querySelector('main') || document.body.appendChild(el('main'));
    ui.status = document.getElementById('status') || main.appendChild(el('p', { id: 'status' }));
    ui.status.textContent = 'Starting…';
    ui.stats = el('dl', { id: 'stats' });
    ui.exit = el('button', { id: 'exit', type: 'button', textContent: 'Exit' });
    ui.grid = el('div', { id: 'grid' });
    ui.summary = document.getElementById('summary') || el('pre', { id: 'summary' });
    main.append(ui.stats, ui.exit, ui.summary, ui.grid);
    ui.exit.addEventListener('click', () => {
      const bridge = window.__TALMIRE__;
      if (bridge) bridge.app.exit(0);
      else ui.status.textContent = 'Exit is only available in the desktop client.';
    });
  }

  function stat(label, value) {
    ui.stats.append(el('dt', { textContent: label }), el('dd', { textContent: value }));
  }

  const megabytes = (bytes) => (bytes / 1e6).toFixed(1) + ' MB';
  const hex = (buffer) =>
    Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');

  async function report(summary) {
    const text = JSON.stringify(summary);
    ui.summary.textContent = JSON.stringify(summary, null, 2);
    try {
      await fetch(REPORT_URL, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: text,
      });
    } catch (_) {
      // Reporting is a convenience of the dev server; the page works without it.
    }
  }

  // Runs `work` over `items` with at most `limit` calls in flight.
  async function pool(items, limit, work) {
    let next = 0;
    const runners = Array.from({ length: Math.min(limit, items.length) }, async () => {
      while (next < items.length) {
        const index = next;
        next += 1;
        await work(items[index], index);
      }
    });
    await Promise.all(runners);
  }

  async function run() {
    const bridge = window.__TALMIRE__;
    if (!bridge) {
      ui.status.textContent = 'No desktop bridge: this page reads the model pack only inside the desktop client.';
      await report({ ok: false, bridge: false });
      return;
    }

    const started = performance.now();
    const manifest = JSON.parse(await bridge.invoke('model_pack_index'));
    const files = Object.entries(manifest.files);
    const totalBytes = files.reduce((sum, [, file]) => sum + file.size, 0);
    stat('Revision', manifest.revision);
    stat('Files', String(files.length));
    stat('Total size', `${megabytes(totalBytes)} (${totalBytes} bytes)`);
    ui.status.textContent = 'Reading every file…';

    const failures = [];
    const images = [];
    let readMs = 0;
    let hashMs = 0;
    const readStarted = performance.now();
    await pool(files, IN_FLIGHT, async ([path, file]) => {
      try {
        const t0 = performance.now();
        const bytes = await bridge.invoke('model_pack_read', { digest: file.sha256 });
        const t1 = performance.now();
        const digest = hex(await crypto.subtle.digest('SHA-256', bytes));
        hashMs += performance.now() - t1;
        readMs += t1 - t0;
        if (bytes.byteLength !== file.size) {
          failures.push(`${path}: ${bytes.byteLength} bytes, expected ${file.size}`);
        } else if (digest !== file.sha256) {
          failures.push(`${path}: SHA-256 ${digest}, expected ${file.sha256}`);
        } else if (path.endsWith('.webp') || path.endsWith('.png')) {
          images.push([path, bytes]);
        }
      } catch (error) {
        failures.push(`${path}: ${error}`);
      }
    });
    const wallMs = performance.now() - readStarted;
    const totalMs = performance.now() - started;

    const mbps = (totalBytes / 1e6) / (wallMs / 1000);
    stat('Read and checked in', `${wallMs.toFixed(0)} ms (${mbps.toFixed(0)} MB/s, ${IN_FLIGHT} calls in flight)`);
    stat('SHA-256 mismatches and errors', String(failures.length));

    images.sort(([a], [b]) => (a < b ? -1 : 1));
    for (const [path, bytes] of images) {
      // The engine sniffs the format; some files under .webp are PNG.
      const url = URL.createObjectURL(new Blob([bytes], { type: 'image/webp' }));
      ui.grid.append(el('figure', {}, el('img', { src: url, alt: path, loading: 'lazy' }),
        el('figcaption', { textContent: path.split('/').pop() })));
    }

    ui.status.textContent = failures.length === 0
      ? 'Every file matches the manifest.'
      : `${failures.length} files failed.`;
    await report({
      ok: failures.length === 0,
      bridge: true,
      revision: manifest.revision,
      files: files.length,
      totalBytes,
      images: images.length,
      mismatches: failures.length,
      failures: failures.slice(0, 10),
      inFlight: IN_FLIGHT,
      readAndCheckMs: Math.round(wallMs),
      mbPerSecond: Math.round(mbps),
      sumOfCallMs: Math.round(readMs),
      sumOfHashMs: Math.round(hashMs),
      totalMs: Math.round(totalMs),
    });
  }

  const start = () => {
    buildPage();
    run().catch((error) => {
      ui.status.textContent = `Failed: ${error}`;
      report({ ok: false, bridge: Boolean(window.__TALMIRE__), error: String(error) });
    });
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
