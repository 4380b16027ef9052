// A worker script that says whether it runs isolated and has shared memory.
postMessage(self.crossOriginIsolated + "/" + typeof SharedArrayBuffer);
