#include "platform/web/webkit/WebKitEngine.h"
#include "tavlin_client/app/ClientProgram.h"

int main(int argc, char** argv) {
    web::UseWebKitEngine();
    return tavlin::RunClient(argc, argv);
}
