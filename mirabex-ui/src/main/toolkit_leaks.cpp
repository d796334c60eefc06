// Built into the Qt programs of the sanitizer build only: what the leak check at exit is not to
// report. Qt 6.4 Quick keeps an image it has shown past the application's end (its pixmap
// cache entry with the picture, the software scene graph's texture, the colour space read from
// the file); a program of one window and one Image shows the same. What hangs from those is
// left out with them; anything else the program never freed, such as an object of its own that
// outlives the application, is still reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QImageData::create\n"
           "leak:QPixmap::fromImage\n"
           "leak:QSGTexture::QSGTexture\n"
           "leak:QColorSpace::QColorSpace\n";
}
