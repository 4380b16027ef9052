// The stand-in play page's script (placeholder until the demo lands).
