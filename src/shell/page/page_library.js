// The shell's page-side script library (placeholder until the bridge lands).
(() => {
  const KEY = __TALMIRE_INVOKE_KEY__;
  void KEY;
})();
