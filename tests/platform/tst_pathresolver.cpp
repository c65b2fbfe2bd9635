// Defines an empty main, so the program exits at once with status zero.
int main(){}
