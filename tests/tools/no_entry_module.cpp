// A shared object that loads fine but is no CLAP module: it exports no clap_entry.

extern "C" __attribute__((visibility("default"))) int zelNotAPlugin() {
    return 0;
}
