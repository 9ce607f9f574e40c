// A program file for the version read-back test: built once with a version resource and once
// without; never run.
int main() {
    return 0;
}
