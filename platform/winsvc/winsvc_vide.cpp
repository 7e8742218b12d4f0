// placeholder until the registry stand-in lands
