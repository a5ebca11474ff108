// app/posix/main.cpp — the native program's entry.
int main() {
    return 0;
}
