// Built into the Qt programs of the sanitizer build only: what the leak check at exit is not to
// report. Qt 6.4 Quick keeps an image it has shown (its pixmap cache entry, the software scene
// graph's texture, the colour space read from the file) past the application's end; a program
// of one window and one Image shows the same. The check stops at the first frame without a
// frame pointer, which Debian's Qt libraries have none of, so only their names can be given;
// whatever the program itself allocates, such as an object it never deleted, is still reported
// from the program's own frame.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6Core.so.6\n"
           "leak:libQt6Gui.so.6\n"
           "leak:libQt6Quick.so.6\n";
}
