// The shell's page library. Added to the top frame of every page
// at document start, before the page's own scripts. It installs one global
// object, __TALMIRE__, through which the page calls the host:
//   __TALMIRE__.invoke(name, args) -> Promise
// `args` is a JSON-serialisable value (an object of named arguments), or an
// ArrayBuffer / typed array / DataView whose bytes are sent as they are. The
// promise resolves with the reply's value (an ArrayBuffer for raw bytes) and
// rejects with the host's error value.
(() => {
  'use strict';
  const KEY = __TALMIRE_INVOKE_KEY__;
  const TRANSPORT = __TALMIRE_TRANSPORT_NAME__;
  const GLOBAL = '__TALMIRE__';

  const global = globalThis;
  if (Object.prototype.hasOwnProperty.call(global, GLOBAL)) return;

  // The web-process extension puts the transport on this frame's global
  // object; only the library keeps it.
  const transport = global[TRANSPORT];
  delete global[TRANSPORT];

  // Built-ins taken now, before any page script can replace them.
  const stringify = JSON.stringify;
  const isView = ArrayBuffer.isView;
  const toTag = Function.prototype.call.bind(Object.prototype.toString);
  const PromiseCtor = Promise;
  const Bytes = Uint8Array;
  const freeze = Object.freeze;
  const defineProperty = Object.defineProperty;
  const entries = Object.entries;
  const TypeErr = TypeError;

  const rawPayload = (args) => {
    if (toTag(args) === '[object ArrayBuffer]') return args;
    if (isView(args)) {
      // The transport reads typed arrays itself; a DataView goes as a byte view.
      return toTag(args) === '[object DataView]'
        ? new Bytes(args.buffer, args.byteOffset, args.byteLength)
        : args;
    }
    return undefined;
  };

  function invoke(name, args) {
    return new PromiseCtor((resolve, reject) => {
      if (typeof name !== 'string') throw new TypeErr('command name must be a string');
      let payload = rawPayload(args);
      if (payload === undefined) {
        payload = stringify(args === undefined ? {} : args);
        if (payload === undefined) throw new TypeErr('arguments are not serialisable');
      }
      if (typeof transport !== 'function' || !transport(name, KEY, payload, resolve, reject)) {
        reject('bridge unavailable');
      }
    });
  }

  // Wrappers of the commands the shell answers, made from its list of
  // built-in groups: {group: {method: [command, positional parameter names,
  // defaults]}}. The positional arguments become the named arguments of the
  // call; those left out take their defaults.
  const groups = __TALMIRE_PAGE_COMMANDS__;

  const api = { invoke };
  for (const [group, commands] of entries(groups)) {
    const wrappers = {};
    for (const [method, [command, params, defaults]] of entries(commands)) {
      const name = `plugin:${group}|${command}`;
      wrappers[method] = (...values) => {
        const args = { ...defaults };
        for (let index = 0; index < params.length; index += 1) {
          if (values[index] !== undefined) args[params[index]] = values[index];
        }
        return invoke(name, args);
      };
    }
    api[group] = freeze(wrappers);
  }

  defineProperty(global, GLOBAL, {
    value: freeze(api),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
