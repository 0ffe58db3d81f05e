// Passes the process arguments to tarn_main and returns its result as the exit status.
int tarn_main(int argc, char** argv);

int main(int argc, char** argv) { return tarn_main(argc, argv); }
