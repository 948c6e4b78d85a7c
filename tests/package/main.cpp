/*
 * Links against the installed package and exits 0 only if three copied bytes report size 3.
 */
#include <tessel/tessel.h>

int main() {
    tessel::Data data;
    const unsigned char bytes[] = {1, 2, 3};
    data.copy(bytes, 3);
    tessel::AutoreleasePoolStack::destroyInstance();
    return data.getSize() == 3 ? 0 : 1;
}
