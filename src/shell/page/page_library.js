// The shell's page-side script library. Added to the top frame of every page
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
  const TRANSPORT = '__talmire_transport__';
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

  // Wrappers of the built-in command groups. Each entry is
  // [command name, positional parameter names]; the positional arguments
  // become the named arguments of the call.
  const groups = {
    app: {
      version: ['version', []],
      name: ['name', []],
      identifier: ['identifier', []],
      show: ['app_show', []],
      hide: ['app_hide', []],
      defaultWindowIcon: ['default_window_icon', []],
    },
    event: {
      listen: ['listen', ['event', 'target', 'handler']],
      unlisten: ['unlisten', ['event', 'eventId']],
      emit: ['emit', ['event', 'payload']],
      emitTo: ['emit_to', ['target', 'event', 'payload']],
    },
    image: {
      create: ['new', ['rgba', 'width', 'height']],
      fromBytes: ['from_bytes', ['bytes']],
      fromPath: ['from_path', ['path']],
      rgba: ['rgba', ['rid']],
      size: ['size', ['rid']],
    },
    menu: {
      create: ['new', ['kind', 'options']],
      append: ['append', ['rid', 'kind', 'items']],
      prepend: ['prepend', ['rid', 'kind', 'items']],
      insert: ['insert', ['rid', 'kind', 'items', 'position']],
      remove: ['remove', ['rid', 'kind', 'item']],
      items: ['items', ['rid', 'kind']],
      popup: ['popup', ['rid', 'kind', 'window', 'at']],
      setAsAppMenu: ['set_as_app_menu', ['rid']],
      setAsWindowMenu: ['set_as_window_menu', ['rid', 'window']],
    },
    path: {
      resolveDirectory: ['resolve_directory', ['directory', 'path']],
      resolve: ['resolve', ['paths']],
      normalize: ['normalize', ['path']],
      join: ['join', ['paths']],
      dirname: ['dirname', ['path']],
      extname: ['extname', ['path']],
      basename: ['basename', ['path', 'ext']],
      isAbsolute: ['is_absolute', ['path']],
    },
    resources: {
      close: ['close', ['rid']],
    },
    tray: {
      create: ['new', ['options']],
      setIcon: ['set_icon', ['rid', 'icon']],
      setMenu: ['set_menu', ['rid', 'menu']],
      setTooltip: ['set_tooltip', ['rid', 'tooltip']],
      setTitle: ['set_title', ['rid', 'title']],
      setVisible: ['set_visible', ['rid', 'visible']],
    },
    webview: {
      getAll: ['get_all_webviews', []],
      create: ['create_webview', ['windowLabel', 'label', 'url', 'options']],
      close: ['webview_close', ['label']],
      show: ['webview_show', ['label']],
      hide: ['webview_hide', ['label']],
      setFocus: ['set_webview_focus', ['label']],
      setZoom: ['set_webview_zoom', ['label', 'value']],
      reparent: ['reparent', ['label', 'window']],
      print: ['print', ['label']],
    },
    window: {
      getAll: ['get_all_windows', []],
      create: ['create', ['options']],
      close: ['close', ['label']],
      destroy: ['destroy', ['label']],
      show: ['show', ['label']],
      hide: ['hide', ['label']],
      minimize: ['minimize', ['label']],
      maximize: ['maximize', ['label']],
      unmaximize: ['unmaximize', ['label']],
      setFocus: ['set_focus', ['label']],
      setTitle: ['set_title', ['label', 'value']],
      setSize: ['set_size', ['label', 'value']],
      setFullscreen: ['set_fullscreen', ['label', 'value']],
      title: ['title', ['label']],
      isVisible: ['is_visible', ['label']],
    },
  };

  const api = { invoke };
  for (const [group, commands] of entries(groups)) {
    const wrappers = {};
    for (const [method, [command, params]] of entries(commands)) {
      const name = `plugin:${group}|${command}`;
      wrappers[method] = (...values) => {
        const args = {};
        for (let index = 0; index < params.length; index += 1) {
          if (values[index] !== undefined) args[params[index]] = values[index];
        }
        return invoke(name, args);
      };
    }
    api[group] = wrappers;
  }
  // The status defaults to 0 when the caller gives none.
  api.app.exit = (code) => invoke('plugin:app|exit', { code: code === undefined ? 0 : code });

  for (const group of Object.keys(groups)) freeze(api[group]);
  defineProperty(global, GLOBAL, {
    value: freeze(api),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
