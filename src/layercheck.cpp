// Nothing runs: linking one layer's every object with only the layers
// below it is the whole check (src/CMakeLists.txt).
int main()
{
    return 0;
}
