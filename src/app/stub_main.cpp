// Placeholder until the program's spine lands.
int tarn_main(int, char**) { return 0; }
