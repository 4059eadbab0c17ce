// Frame harness for tests; filled in with the engine.
