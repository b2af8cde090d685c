// kaldo: the driver.
int main() { return 0; }
