#include <windows.h>

// The entry grows with the shell; until then the saver starts and ends at once.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return 0; }
