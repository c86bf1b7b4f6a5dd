// A program that only links: each layer's library goes in whole, beside the
// layers below it (cmake/layers.cmake), so that a call upward cannot link.
int main()
{
    return 0;
}
