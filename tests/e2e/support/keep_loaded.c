/* Preloaded into the game in sanitizer runs only. Mesa unloads its GL driver
   when the last display connection closes; LeakSanitizer then cannot name the
   module of the driver's own allocations, so no suppression can match them.
   Keeping every library loaded lets the suppression list do its job. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
