// veltrane.exe: the command-line modes and the main window start here.
int main() { return 0; }
