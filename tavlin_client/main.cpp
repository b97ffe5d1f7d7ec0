#include "tavlin_client/app/ClientProgram.h"

int main(int argc, char** argv) {
    return tavlin::RunClient(argc, argv);
}
