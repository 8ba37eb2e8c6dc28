// The floor of memory: a C++ program that does nothing, linked like the door.
int main() {
  return 0;
}
